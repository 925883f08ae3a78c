// The target directory of a package whose first target is marked "#": the directory the operator
// confirms, the next number of a server program, and the removal of surplus old versions.
#pragma once

#include "setup/operator/operator.h"
#include "setup/transaction/transaction.h"

#include <string>
#include <vector>

// Set when the first target was marked "#"; stays set for the rest of the run.
extern bool Target_Prompt;

// An entered path as a directory with a trailing "\": a last component with a dot is taken for a
// file name and dropped, unless the path names a folder that exists; a path that ends with "\"
// stays whole.
std::u16string Directory_Of(TFile_System& Files, std::u16string Text);

// The proposal for the question: the first target after its "#" up to and including its last
// "\"; empty when it has no "\".
std::u16string Target_Proposal(const std::u16string& First_Target);

// True when a proposal names the single-program kind ("DORNE" in it, in any case); otherwise it
// is the server kind.
bool Names_Single_Program(std::u16string Proposal);

// The name of the entry of Directory + Mask with the highest number (read as Next_Version_Number
// reads it); empty when there is none.
std::u16string Highest_Version_Name(TFile_System& Files, const std::u16string& Directory,
                                    const std::u16string& Mask);

// Four digits: one more than the highest number among Directory + Mask's entries, read at the
// place of the "*" in Mask (RQ_0009.Exe with "RQ_*.Exe" gives 9).
std::u16string Next_Version_Number(TFile_System& Files, const std::u16string& Directory,
                                   const std::u16string& Mask);

// The surplus old versions: the lowest-numbered entry when more than three exist, the
// second-lowest as well when more than four do; the file Keep (the one just installed) never.
std::vector<std::u16string> Old_Versions(TFile_System& Files, const std::u16string& Directory,
                                         const std::u16string& Mask, const std::u16string& Keep);

// Deletes each of Paths as a change of the run (after its commit). One report line (with its
// line break in front) per name; Operator hears of each deletion.
std::u16string Remove_Files(TTransaction& Transaction, const std::vector<std::u16string>& Paths,
                            TOperator& Operator);

// Old_Versions, deleted with Remove_Files.
std::u16string Remove_Old_Versions(TTransaction& Transaction, const std::u16string& Directory,
                                   const std::u16string& Mask, const std::u16string& Keep,
                                   TOperator& Operator);

// The search mask of the numbered server programs.
inline constexpr std::u16string_view Server_Mask = u"RQ_*.Exe";

// The directory question of the single-program kind or of the server kind.
TDirectory_Question Directory_Question(bool Single_Program);

// Asks Operator for the directory of the first target (marked "#") until it confirms a usable
// one, and makes the first target the final path there. Yes: Directory holds the directory;
// Cancel: "OK - Abbruch" was shown and nothing changed; Unanswerable: nobody could answer.
TAnswer Settle_First_Target(TFile_System& Files, TOperator& Operator, std::u16string& Directory);
