/*
 * Checks that startup marks are written only while an output stream is set. Marks made before
 * setStartupMarksOutput, or after it is reset to null, leave no line. Each written line holds five
 * fields: the word startup-mark, the step, a steady-clock time, the processor time and a size in
 * KiB.
 */
#include "platform/startup_marks.h"

#include "tests/support/temp_dir.h"

#include <cstdio>
#include <gtest/gtest.h>
#include <sstream>
#include <string>
#include <vector>

namespace ticker {
namespace {

TEST(StartupMarks, WriteOnlyWhileTheStartUpHandsThemAnOutput) {
    const test::TempDir dir;
    const std::string path = dir.file("marks.txt");
    std::FILE* output = std::fopen(path.c_str(), "w");
    ASSERT_NE(output, nullptr);
    markStartup("before"); // off, as at start
    setStartupMarksOutput(output);
    markStartup("settings");
    markStartup("shown");
    setStartupMarksOutput(nullptr);
    markStartup("after");
    // Closing the stream flushes its buffer, so every mark written while it was set is on disk
    // before the file is read back.
    std::fclose(output);

    std::istringstream lines(test::readFile(path));
    std::vector<std::string> steps;
    long long previousNanoseconds = 0;
    std::string line;
    while (std::getline(lines, line)) {
        SCOPED_TRACE(line);
        std::istringstream fields(line);
        std::string word;
        std::string step;
        long long nanoseconds = -1;
        long long processorNanoseconds = -1;
        long kib = -1;
        std::string rest;
        // Extraction fails, and the assertion ends the test, if a line has fewer than five fields
        // or a number field is not numeric. The next check then refuses anything after the fifth
        // field.
        ASSERT_TRUE(fields >> word >> step >> nanoseconds >> processorNanoseconds >> kib);
        EXPECT_FALSE(fields >> rest);
        EXPECT_EQ(word, "startup-mark");
        // The first line is compared with zero; each later line must not be earlier than the one
        // before it.
        EXPECT_GE(nanoseconds, previousNanoseconds) << "the steady clock's time";
        EXPECT_GE(processorNanoseconds, 0);
        EXPECT_GE(kib, 0);
        previousNanoseconds = nanoseconds;
        steps.push_back(step);
    }
    // Only the two marks made while the output was set appear, in the order they were made.
    EXPECT_EQ(steps, (std::vector<std::string>{"settings", "shown"}));
}

} // namespace
} // namespace ticker
