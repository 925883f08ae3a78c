// Where the installer keeps its own things, and whose they are. An elevated run keeps its journal
// in the machine's folder (under the system's known folder for 32-bit programs, never an
// environment variable, which the caller sets) and its registrations under HKLM; an unelevated run (the
// manifest lets a standard user start it) keeps them in the user's own local application data and
// HKCU. Each acts only on a journal of its own kind: an unelevated program of the same account can
// write the user's places, and an elevated run must not be lifted into undoing what it wrote.
#pragma once

#include <string>

enum class TJournal_Owner { Machine, User };

enum class TJournal_Decision {
    Act,          // recover it (when it is this installer's own)
    Leave_Waiting // not this run's to touch: the record notes that it waits
};

// Portable: what a run (elevated or not) does with a journal of Owner's places.
TJournal_Decision Decide_Journal(bool Elevated, TJournal_Owner Owner);

// Portable: does a run of the account User_Sid keep its default record (without /LOG) in the
// installer's own folder (ParvelSetup-system.log) rather than in its own %TEMP%? Only SYSTEM's:
// its %TEMP% is C:\Windows\Temp, where any user may make the file first.
bool Default_Record_In_Own_Folder(const std::string& User_Sid);

// Windows: the running token is elevated (or the system knows no elevation and the user is an
// administrator: Windows before Vista, which the installer does not run on, or UAC switched off).
bool Running_Elevated();

// The SID string of the running token's user ("S-1-5-21-..."); empty when it cannot be read.
std::string Running_User_Sid();

// <Program Files (x86)>\Parvel Setup\ from the system's known folder (the 32-bit program files, for
// both builds), and the known folder itself; empty when the system does not know it. An elevated
// run's journal and lock, and the audit trail's folder.
std::u16string Machine_Setup_Base();
std::u16string Machine_Setup_Folder();
// <ProgramData>\Parvel\Setup\: where earlier versions kept them (a place anyone may make first).
std::u16string Earlier_Machine_Setup_Folder();

// <Local AppData>\Parvel\Setup\ of the running user, and the known folder itself.
std::u16string User_Data_Base();
std::u16string User_Setup_Folder();
