# SPDX-License-Identifier: MIT
"""read_series_csv, read_zone_csv and read_summary on files zqx2csv wrote: the
acceptance run's files, and a run whose records continue on further lines
(250 segments, 105 zones, 101 variables), compared with the model's values.
Usage: python_outputs_test.py ZQX2CSV ACCEPTANCE_EXPECTED_DIR"""

import os
import subprocess
import sys
import tempfile
import unittest

import numpy as np

import zqxread
from zqx_test_files import write_model

ZQX2CSV = EXPECTED = None


class OutputsTest(unittest.TestCase):
    def test_acceptance_files(self):
        folder = os.path.join(EXPECTED, "dialogue")
        series = zqxread.read_series_csv(os.path.join(folder, "oxygen.csv"))
        self.assertEqual(series.attrs["variable"], "DO")
        self.assertEqual(list(series.columns), [1, 3, 4])
        self.assertEqual(series.index[1], np.datetime64("2000-02-28T03:00", "s"))
        self.assertEqual(series.loc["2000-02-28 03:00", 3], 7.1618)
        self.assertEqual(len(series), 20)
        zone = zqxread.read_zone_csv(os.path.join(folder, "Zone-oxygen.csv"))
        self.assertEqual(list(zone.columns), [1, 2])
        self.assertEqual(zone.index[1], 0.125)
        self.assertEqual(zone.iloc[1, 1], 7.04772)
        summary = zqxread.read_summary(os.path.join(folder, "SummaryStats.csv"))
        self.assertEqual(list(summary), ["Mean", "Percentiles", "Zone Mean", "Zone Percentiles"])
        self.assertEqual(summary["Mean"].loc[3, "DO"], 6.90115)
        self.assertEqual(list(summary["Mean"].columns), ["SALINITY", "DO"])
        self.assertEqual(summary["Percentiles"].loc[("DO", 4), 100], 7.49630)
        self.assertEqual(list(summary["Percentiles"].columns)[:3], [5, 10, 15])
        self.assertEqual(summary["Zone Mean"].loc[2, "SALINITY"], 23.81010)
        self.assertEqual(summary["Zone Percentiles"].index.names, ["variable", "zone"])

    def test_zone_times_are_the_model_steps(self):
        # Hourly steps: the zone file's five decimals (0.04167 for 01:00) are
        # snapped to the steps' own times, so the zone means join the series.
        with tempfile.TemporaryDirectory() as work:
            model = os.path.join(work, "hourly.zqx")
            write_model(model, 3, 2, 8760, names=["volume", "v2"], step_days=1 / 24)
            lines = ["ZQX file", "hourly.zqx", "Variables", "1", "Numbers", "2", "Volume variable", "1",
                     "Segments", "3", "Segment numbers", "1", "2", "3", "Zones", "1",
                     "Segments in zone", "2", "Members", "1", "3", "CSV names given", "0", "Percentiles", "N"]
            with open(os.path.join(work, "ZQX2CSV.CTL"), "w") as control:
                control.write("\n".join(lines) + "\n")
            subprocess.run([ZQX2CSV], cwd=work, check=True, stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL)
            series = zqxread.read_series_csv(os.path.join(work, "Var1.csv"))
            with zqxread.ModelFile(model) as opened:
                zone = zqxread.read_zone_csv(os.path.join(work, "Zone-Var1.csv"), model=opened)
                np.testing.assert_array_equal(zone.index.to_numpy(), opened.times().astype("datetime64[ns]"))
            zone_by_path = zqxread.read_zone_csv(os.path.join(work, "Zone-Var1.csv"), model=model)
            self.assertTrue(zone_by_path.index.equals(zone.index))
            self.assertEqual(zone.index[0], np.datetime64("2001-02-03T01:00:00", "ns"))
            self.assertEqual(len(series.join(zone, how="inner", rsuffix="_zone")), 8760)
            # A zone file of another run: a day that is no step's time is refused, naming it.
            other = os.path.join(work, "other.zqx")
            write_model(other, 3, 2, 8760, names=["volume", "v2"], step_days=1 / 24, offset=0.25 / 24)
            with self.assertRaisesRegex(ValueError, r"day 0\.04167 \(record 1\) is the time of no step"):
                zqxread.read_zone_csv(os.path.join(work, "Zone-Var1.csv"), model=other)

    def test_long_records_are_joined_again(self):
        segments, variables, steps, zones = 250, 102, 4, 105
        with tempfile.TemporaryDirectory() as work:
            model = os.path.join(work, "wide.zqx")
            names = ["volume"] + [f"v{n}" for n in range(2, variables + 1)]
            every = write_model(model, segments, variables, steps, names=names, step_days=0.5)
            zone_lists = [[z, z + 100] for z in range(1, zones + 1)]
            lines = ["ZQX file", "wide.zqx", "Variables", str(variables - 1), "Numbers"]
            lines += [str(v) for v in range(2, variables + 1)]
            lines += ["Volume variable", "1", "Segments", str(segments), "Segment numbers"]
            lines += [str(s) for s in range(1, segments + 1)]
            lines += ["Zones", str(zones)]
            for members in zone_lists:
                lines += ["Segments in zone", str(len(members)), "Members"] + [str(s) for s in members]
            lines += ["CSV names given", "0", "Percentiles", "N"]
            with open(os.path.join(work, "ZQX2CSV.CTL"), "w") as control:
                control.write("\n".join(lines) + "\n")
            subprocess.run([ZQX2CSV], cwd=work, check=True, stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL)

            series = zqxread.read_series_csv(os.path.join(work, "Var2.csv"))
            self.assertEqual(series.shape, (steps, segments))
            self.assertEqual(list(series.columns), list(range(1, segments + 1)))
            np.testing.assert_allclose(series.to_numpy(), every[:, 2, :], rtol=1e-6)

            with zqxread.ModelFile(model) as opened:
                zone = zqxread.read_zone_csv(os.path.join(work, "Zone-Var2.csv"), model=opened)
                np.testing.assert_array_equal(zone.index.to_numpy(), opened.times().astype("datetime64[ns]"))
            self.assertEqual(zone.shape, (steps, zones))
            self.assertEqual(list(zone.columns), list(range(1, zones + 1)))
            volume = every[:, 0, :]
            weighted = [(every[:, 2, np.array(m) - 1] * volume[:, np.array(m) - 1]).sum(axis=1) /
                        volume[:, np.array(m) - 1].sum(axis=1) for m in zone_lists]
            np.testing.assert_allclose(zone.to_numpy(), np.array(weighted).T, rtol=1e-5)
            self.assertEqual(zqxread.read_zone_csv(os.path.join(work, "Zone-Var2.csv")).index[0], 0.5)

            summary = zqxread.read_summary(os.path.join(work, "SummaryStats.csv"))
            means = summary["Mean"]
            self.assertEqual(means.shape, (segments, variables - 1))
            self.assertEqual(list(means.columns), names[1:])
            np.testing.assert_allclose(means.to_numpy(), every[:, 1:, :].mean(axis=0).T, rtol=1e-5)
            self.assertEqual(summary["Zone Mean"].shape, (zones, variables - 1))

    def test_wrong_files_and_missing_pandas(self):
        with tempfile.TemporaryDirectory() as work:
            cut = os.path.join(work, "cut.csv")
            with open(cut, "w") as file:
                file.write("x                             ,    1,    2,\r\n01/01/2000 00:00:00,        1.00000,\r\n")
            with self.assertRaisesRegex(ValueError, "1 values for 2 segments"):
                zqxread.read_series_csv(cut)
            with self.assertRaisesRegex(ValueError, "not a block"):
                zqxread.read_summary(cut)
            saved = sys.modules.get("pandas")
            sys.modules["pandas"] = None
            try:
                with self.assertRaisesRegex(ImportError, "needs pandas"):
                    zqxread.read_series_csv(cut)
            finally:
                sys.modules["pandas"] = saved


if __name__ == "__main__":
    ZQX2CSV, EXPECTED = sys.argv[1], sys.argv[2]
    unittest.main(argv=sys.argv[:1], verbosity=1)
