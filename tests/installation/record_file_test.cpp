// The record's files on real folders: kept until the lock, written at once afterwards, its folder
// made, moved to the fallback with the reason first, and the audit trail beside it; never
// through a link.
#include "setup/field/record_file.h"
#include "tests/installation/temp_folder.h"

#include <gtest/gtest.h>

namespace {

TEST(Record_File, KeepsTheBlockUntilTheLockThenWritesEachPieceAtOnce) {
    Temp_Folder folder;
    const std::u16string record = folder / u"made\\on\\demand\\rec.log";
    const std::u16string audit = folder / u"audit\\ParvelSetup.log";
    // An unsealed block goes only to a trail whose folder is there: a standard user's run never
    // makes the installer's folder.
    CreateDirectoryW(Wide(folder / u"audit"), nullptr);
    TRecord_File file(record, folder / u"fallback.log", audit);
    file.Write("head\r\n");
    file.Write("command\r\n");
    EXPECT_FALSE(Exists(record));
    EXPECT_FALSE(Exists(audit));
    file.Begin_Writing();
    EXPECT_EQ(Read_File(record), "head\r\ncommand\r\n");
    file.Write("progress\r\n");
    // Written while the run goes on, not when it ends; the audit trail gets the whole block in
    // one append at the end.
    EXPECT_EQ(Read_File(record), "head\r\ncommand\r\nprogress\r\n");
    EXPECT_FALSE(Exists(audit));
    file.Close();
    EXPECT_EQ(Read_File(audit), "\r\nhead\r\ncommand\r\nprogress\r\n");
    file.Write("after the end\r\n");
    EXPECT_EQ(Read_File(record), "head\r\ncommand\r\nprogress\r\n");
    EXPECT_FALSE(Exists(folder / u"fallback.log"));
}

TEST(Record_File, ABlockThatEndsBeforeTheLockIsAppendedWhole) {
    Temp_Folder folder;
    Write_File(folder / u"rec.log", "earlier block\r\n");
    {
        TRecord_File file(folder / u"rec.log", folder / u"fallback.log", folder / u"audit.log");
        file.Write("head\r\n");
        file.Write("Exit code: 6\r\n");
        EXPECT_EQ(Read_File(folder / u"rec.log"), "earlier block\r\n");
    }
    EXPECT_EQ(Read_File(folder / u"rec.log"), "earlier block\r\nhead\r\nExit code: 6\r\n");
    EXPECT_EQ(Read_File(folder / u"audit.log"), "\r\nhead\r\nExit code: 6\r\n");
}

TEST(Record_File, MovesToTheFallbackSayingFirstWhyAndNeverTriesAgain) {
    Temp_Folder folder;
    Write_File(folder / u"afile", "a file, not a folder");
    const std::u16string refused = folder / u"afile\\rec.log";
    TRecord_File file(refused, folder / u"fallback.log", folder / u"audit.log");
    file.Write("head\r\n");
    file.Begin_Writing();
    file.Write("line\r\n");
    // Made possible now: the record stays where it went.
    DeleteFileW(Wide(folder / u"afile"));
    file.Write("last\r\n");
    file.Close();
    std::string fallback = Read_File(folder / u"fallback.log").value_or("");
    const std::string reason = "Record: " + Narrow(refused) + " cannot be written (system error ";
    ASSERT_EQ(fallback.rfind(reason, 0), 0u) << fallback;
    EXPECT_NE(fallback.find("); this run's record is here\r\nhead\r\nline\r\nlast\r\n"), std::string::npos)
        << fallback;
    EXPECT_FALSE(Exists(refused));
    EXPECT_EQ(Narrow(file.Path()), Narrow(folder / u"fallback.log"));
    EXPECT_EQ(Read_File(folder / u"audit.log"), "\r\nhead\r\nline\r\nlast\r\n");
}

TEST(Record_File, AnAuditTrailThatCannotBeWrittenIsNamedInTheRecord) {
    Temp_Folder folder;
    Write_File(folder / u"afile", "a file, not a folder");
    const std::u16string audit = folder / u"afile\\audit.log";
    TRecord_File file(folder / u"rec.log", folder / u"fallback.log", audit);
    file.Write("head\r\n");
    file.Begin_Writing();
    file.Write("line\r\n");
    file.Close();
    // Known only when the whole block goes there: named after the block.
    std::string record = Read_File(folder / u"rec.log").value_or("");
    const std::string note = "Audit trail: " + Narrow(audit) + " cannot be written (system error ";
    EXPECT_EQ(record.rfind("head\r\nline\r\n" + note, 0), 0u) << record;
    EXPECT_EQ(record.substr(record.size() - 3), ")\r\n");
    EXPECT_FALSE(Exists(folder / u"fallback.log"));
}

#ifdef PARVEL_FAULT_POINTS
// Whatever goes wrong on the way to the audit trail (here an exception made on purpose) is said
// in the record, at the begin block and at the end, and the run goes on.
TEST(Record_File, AFaultOnTheWayToTheAuditTrailIsRecordedAndTheRunGoesOn) {
    Temp_Folder folder;
    const std::u16string audit = folder / u"audit.log";
    SetEnvironmentVariableA("PARVEL_FAULT", "audit-throws");
    {
        TRecord_File file(folder / u"rec.log", folder / u"fallback.log", audit, true);
        file.Write("head\r\n");
        file.Begin_Writing();
        file.Write("line\r\n");
        file.Close();
    }
    SetEnvironmentVariableA("PARVEL_FAULT", nullptr);
    const std::string note =
        "Audit trail: " + Narrow(audit) + ": this block could not be appended (a fault on purpose); the run goes on\r\n";
    EXPECT_EQ(Read_File(folder / u"rec.log"), "head\r\n" + note + "line\r\n" + note);
    EXPECT_FALSE(Exists(audit));
}
#endif

TEST(Record_File, ARecordWrittenNowhereChangesNothing) {
    Temp_Folder folder;
    Write_File(folder / u"afile", "x");
    TRecord_File file(folder / u"afile\\a.log", folder / u"afile\\b.log", folder / u"afile\\c.log");
    file.Write("head\r\n");
    file.Begin_Writing();
    file.Write("line\r\n");
    file.Close();
    EXPECT_EQ(Names_In(folder.Path()), std::vector<std::u16string>{u"afile"});
}

// A /LOG that is a second name of another file is refused and the record goes to the fallback,
// saying why; when the fallback is one too, the audit trail alone keeps the block with both
// reasons. The linked file never changes.
TEST(Record_File, NeverWritesThroughAHardLink) {
    Temp_Folder folder;
    Write_File(folder / u"victim.txt", "victim");
    ASSERT_TRUE(CreateHardLinkW(Wide(folder / u"rec.log"), Wide(folder / u"victim.txt"), nullptr));
    {
        TRecord_File file(folder / u"rec.log", folder / u"fallback.log", folder / u"audit.log");
        file.Write("head\r\n");
        file.Begin_Writing();
        file.Write("line\r\n");
    }
    EXPECT_EQ(Read_File(folder / u"victim.txt"), "victim");
    const std::string refusal =
        "Record: " + Narrow(folder / u"rec.log") + " is refused: its file has 2 names (a hard link)";
    EXPECT_EQ(Read_File(folder / u"fallback.log"),
              refusal + "; this run's record is here\r\nhead\r\nline\r\n");

    ASSERT_TRUE(CreateHardLinkW(Wide(folder / u"fallback2.log"), Wide(folder / u"victim.txt"), nullptr));
    {
        TRecord_File file(folder / u"rec.log", folder / u"fallback2.log", folder / u"audit2.log");
        file.Write("head\r\n");
        file.Write("Exit code: 6\r\n");
    }
    EXPECT_EQ(Read_File(folder / u"victim.txt"), "victim");
    const std::string three = " is refused: its file has 3 names (a hard link)\r\n";
    EXPECT_EQ(Read_File(folder / u"audit2.log"), "\r\nRecord: " + Narrow(folder / u"rec.log") + three +
                                                     "Record: " + Narrow(folder / u"fallback2.log") + three +
                                                     "head\r\nExit code: 6\r\n");
}

} // namespace
