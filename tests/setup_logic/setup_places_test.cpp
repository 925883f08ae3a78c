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

} // namespace
