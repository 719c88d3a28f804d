// "klv7306 recover" names the humidity parameters a journal recorded, so
// they can be set again where its files are read.
#include <gtest/gtest.h>

#include <string>

#include "capturejournal.h"
#include "testsupport.h"
#include "toolrunner.h"

namespace {

TEST(RecoverHumidity, NamesTheParametersOfTheRunWhenTheJournalHasThem) {
    TempWorkDir dir;
    const std::string named =
        "humidity of the run: wet channel 9, coefficient 0.650, pressure 1013.0 hPa";
    for (const bool recorded : {true, false}) {
        SCOPED_TRACE(recorded);
        const std::string journalPath = recorded ? "with.journal" : "without.journal";
        {
            CTarvikDoc doc;
            CaptureJournal journal;
            if (recorded) journal.RecordHumidity({8, 0.65f, 1013.0f});
            std::string error;
            ASSERT_TRUE(journal.CreateAt(journalPath, &error)) << error;
            doc.SetTimeStamp(0, 1767333930);
            journal.AppendSample(doc, 0, 0x3FF);
            journal.Keep();
        }
        const ToolResult result = RunTool({"recover", journalPath, "--kr", journalPath + ".kr"});
        EXPECT_EQ(result.exitCode, 0) << result.err;
        EXPECT_EQ(result.err.find(named) != std::string::npos, recorded) << result.err;
    }
}

}  // namespace
