"""Files under stress with the Windows program under Wine: a full disk (a small file system
filled up), the program folder made read-only, the program folder removed, and news.txt held
open by another program that shares it with nobody, as a virus scanner or a backup program
does, each while the ticker runs. The old news.txt and settings.ini stay whole with no
temporary copy beside them, the ticker goes on showing its news without a message, the
download and the save fail as they fail for any other reason, and once the fault is mended the
next download and save write their files."""

import os
import unittest

from file_faults import FilesUnderStress, FullDisk, HeldNewsFile, ReadOnlyFolder, RemovedFolder
from wine_harness import Desktop, required

PROBE = os.environ.get("TICKER_E2E_PROBE", "")


class FilesUnderStressOnWindows(FilesUnderStress):
    """Each fault of the file system with the Windows program."""

    def desktop(self):
        return Desktop(1280, 1024)

    def test_each_fault_keeps_the_old_files_whole_and_the_next_write_succeeds(self):
        probe = required(PROBE, "TICKER_E2E_PROBE")
        self.check_faults([FullDisk(), ReadOnlyFolder(), RemovedFolder(), HeldNewsFile(probe)])


if __name__ == "__main__":
    unittest.main()
