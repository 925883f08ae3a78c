// Whose journal a run acts on: an elevated run only on the machine's, an unelevated run only on its
// user's own; the other waits for a run of its kind.
#include "setup/places/setup_places.h"

#include <gtest/gtest.h>

namespace {

TEST(Setup_Places, EachKindOfRunActsOnlyOnItsOwnKindOfJournal) {
    struct Case {
        bool Elevated;
        TJournal_Owner Owner;
        TJournal_Decision Decision;
    };
    for (const Case& c : {
             Case{true, TJournal_Owner::Machine, TJournal_Decision::Act},
             // An unelevated program of the same account could have written it.
             Case{true, TJournal_Owner::User, TJournal_Decision::Leave_Waiting},
             Case{false, TJournal_Owner::User, TJournal_Decision::Act},
             // Its rights and its registration are beyond an unelevated run.
             Case{false, TJournal_Owner::Machine, TJournal_Decision::Leave_Waiting},
         }) {
        EXPECT_EQ(Decide_Journal(c.Elevated, c.Owner), c.Decision)
            << (c.Elevated ? "elevated, " : "unelevated, ")
            << (c.Owner == TJournal_Owner::Machine ? "machine" : "user");
    }
}

// Where a run without /LOG keeps its record: SYSTEM's %TEMP% is the shared C:\Windows\Temp,
// where anyone may make the file first, so SYSTEM's goes to the installer's own folder; every other
// account keeps its own %TEMP%. Wine runs nothing as SYSTEM: the end-to-end rows show the other
// accounts' default only.
TEST(Setup_Places, OnlySystemKeepsItsDefaultRecordInTheInstallersFolder) {
    struct Case {
        const char* What;
        std::string Sid;
        bool Own_Folder;
    };
    for (const Case& c : {
             Case{"SYSTEM", "S-1-5-18", true},
             Case{"LOCAL SERVICE (a profile of its own)", "S-1-5-19", false},
             Case{"NETWORK SERVICE (a profile of its own)", "S-1-5-20", false},
             Case{"an administrator", "S-1-5-21-1-2-3-500", false},
             Case{"a standard user", "S-1-5-21-1-2-3-1001", false},
             Case{"a SID that could not be read", "", false},
             Case{"a SID that only begins like SYSTEM's", "S-1-5-180", false},
         }) {
        EXPECT_EQ(Default_Record_In_Own_Folder(c.Sid), c.Own_Folder) << c.What;
    }
}

} // namespace
