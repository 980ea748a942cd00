"""Files under stress on Linux: a full disk (a small file system filled up), a file-size limit,
the program folder made read-only and the program folder removed, each while the ticker runs.
The old news.txt and settings.ini stay whole with no temporary copy beside them, the ticker
goes on showing its news without a message, the download and the save fail as they fail for
any other reason, and once the fault is mended the next download and save write their files."""

import unittest

from file_faults import FileSizeLimit, FilesUnderStress, FullDisk, ReadOnlyFolder, RemovedFolder
from harness import Desktop


class FilesUnderStressOnLinux(FilesUnderStress):
    """Each fault of the file system with the Linux program."""

    def desktop(self):
        return Desktop(1280, 1024)

    def test_each_fault_keeps_the_old_files_whole_and_the_next_write_succeeds(self):
        self.check_faults([FullDisk(), FileSizeLimit(), ReadOnlyFolder(), RemovedFolder()])


if __name__ == "__main__":
    unittest.main()
