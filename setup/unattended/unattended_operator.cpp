/*
 * Answers an installation's questions from the parsed command line, without waiting for anybody.
 * Each question also sets m_Answered_By, so Answered_By must be read before the next question
 * replaces it.
 */
#include "setup/unattended/unattended_operator.h"

#include "tools/texts/number_text.h"

TAnswer TUnattended_Operator::Ask_Confirmation(const std::u16string&) {
    m_Answered_By = m_Line.Safety_Error_Given ? u"switch /ONSAFETYERROR" : u"default of /ONSAFETYERROR: STOP";
    return m_Line.On_Safety_Error;
}

TAnswer TUnattended_Operator::Ask_Directory(const TDirectory_Question&, std::u16string& Entry) {
    if (!m_Line.Directory_Given) {
        m_Answered_By = u"unattended, no /DIR";
        return TAnswer::Unanswerable;
    }
    if (m_Directory_Used) {
        m_Answered_By = u"unattended, /DIR was refused";
        return TAnswer::Unanswerable;
    }
    // Set with the first answer: a repeated question then gets Unanswerable instead of the same
    // directory again.
    m_Directory_Used = true;
    m_Answered_By = u"switch /DIR";
    Entry = Trim_Text(m_Line.Directory);
    return TAnswer::Yes;
}

TAnswer TUnattended_Operator::Ask_Files_In_Use(const std::u16string&) {
    m_Answered_By = u"unattended";
    return TAnswer::Unanswerable;
}
