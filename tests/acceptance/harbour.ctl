ZQX file to process
harbour.zqx
Number of variables
2
Variable numbers, from zqx info
3    dissolved oxygen first
2
Volume variable
1
Number of segments
2
Segments
4
2
Number of zones
0
CSV names given? (1 = yes)
0
Percentiles
n
