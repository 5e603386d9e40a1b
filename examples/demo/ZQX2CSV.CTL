 ====== ZQXFILE Name to Process
model.zqx
 ====== Number of Variables to Extract from ZQXFILE
   3
 ====== Index Number of Variable Numbers Determine by Looking at ZQXFile in TRUXL 1 to the Number Above
   2
   3
   4
 ====== Index Number for Volume Variable in ZQXFILE used to calculate Volume weighted Averages
   1
 ====== Number of Segments to extract
   3
 ====== Segment Number to extract, 1 to number of segments to extract
   1
   5
   9
 ====== Number of Zones to Define, combines a series of segments into 1 zone result
   2
 ====== Number of Segments in Zone being defined
   3
 ====== Segment numbers included in current zone 1 to number of segments in zone
   1
   2
   3
 ====== Number of Segments in Zone being defined
   2
 ====== Segment numbers included in current zone 1 to number of segments in zone
   9
   10
 ====== Enter 1 if CSV File Names are Provided Below
   1
 ====== CSV File Names for each of the variables being extracted (line 4))
temperature.csv
oxygen.csv
ammonium.csv
 ===== Calculate Percentiles (Y or N)
 Y
