// What the installation's journal tells the runs that only ask about it: a verifying run, and
// the exit code of a run that crashed.
#pragma once

// True when an interrupted installation's journal waits for the next installing run to recover it.
bool Interrupted_Installation_Waiting();

// True while this run's installation has begun changing files and not yet ended.
bool Installation_Transaction_Open();
