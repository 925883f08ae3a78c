/*
 * Turns keyed texts and row numbers into texts of the current language. Standard_Text picks a row
 * of a constant table and Confirmation_Title a caption kept apart from it; both hand the stored
 * text to Keyed_Text, which checks the form, drops key and colon and leaves the choice among the
 * "~" alternatives to Language_Text. Stored_Standard_Text goes round that path and returns a row
 * as it stands, with key and alternatives. The texts themselves are constant; a result depends on
 * the code, on what Language_Text chooses and, for a refusal, on the function that Refusal_Beep
 * points to.
 */
#include "tools/texts/standard_texts.h"

#include "tools/texts/language_text.h"
#include "tools/texts/refusal_beep.h"

#include <array>

namespace {

// Only the first 10000 characters behind a key are ever looked at.
constexpr size_t Max_Keyed_Length = 10000;

// Kept outside the table, so no code of Standard_Text reaches it. It has the same form as the
// rows: four characters of key, a colon in fifth place, then the alternatives in the order
// English, German, French; a Russian one is not given.
constexpr std::u16string_view Confirmation_Caption = u"A001:Confirmation~Bestätigung~Confirmation";

// English~German[~French[~Russian]]. The Russian alternatives hold the Windows-1251 bytes of the
// Russian text, each as the character with that value in Windows-1252; the comments give the
// Russian words in plain letters.
// clang-format off
constexpr std::array<std::u16string_view, 146> Standard_Texts = {
    u"A002:&Yes~&Ja~&Oui~&Äà",  //   0 &Да
    u"A003:&No~&Nein~&Non~&Íåò",  //   1 &Нет
    u"A004:&Ok~&Ok~&Ok~Îêåé",  //   2 Окей
    u"A005:&Cancel~&Abbrechen~&Annuler~Îòìåíà",  //   3 Отмена
    u"A006:Attention~Achtung~Attention~Âíèìàíèå",  //   4 Внимание
    u"A007:Information~Information~Information~Èíôîðìàöèÿ",  //   5 Информация
    u"A008:Question~Frage~Question~Âîïðîñ",  //   6 Вопрос
    u"A009:Open~Öffnen~Ouvrir~Îòêðûòü",  //   7 Открыть
    u"A010:Close~Schliessen~Fermer~Çàêðûòü",  //   8 Закрыть
    u"A011:Close~Beenden~Quitter~Âûõîä",  //   9 Выход
    u"A012:Help~Hilfe~Aide~Ïîìîùü",  //  10 Помощь
    u"A013:File~Datei~Fichier~Ôàéë",  //  11 Файл
    u"A098:Files~Dateien",  //  12
    u"A095:Path~Pfad~Chemin~Ïóòü",  //  13 Путь
    u"A014:Print~Drucken~Imprimer~Ïå÷àòü",  //  14 Печать
    u"A015:Date~Datum~Date~Äàòà",  //  15 Дата
    u"A016:Time~Zeit~Temps~Âðåìÿ",  //  16 Время
    u"A017:Error~Fehler~Erreur~Îøèáêà",  //  17 Ошибка
    u"A018:Mean~Mittelwert~Moyenne~Ñðåäíåå",  //  18 Среднее
    u"A019:Mean~Mittelw.~Moy.~Ñðåä.",  //  19 Сред.
    u"A020:Maximum~Maximal~Maximum~Ìàêñèìóì",  //  20 Максимум
    u"A021:Minimum~Minimal~Minimum~Ìèíèìóì",  //  21 Минимум
    u"A022:Max~Max~Max~Ìàêñ",  //  22 Макс
    u"A023:Min~Min~Min~Ìèí",  //  23 Мин
    u"A024:Sched.value~Sollwert~Consigne~Çàäàííîå",  //  24 Заданное
    u"A025:Actual value~Istwert~Valeur réelle~Ôàêò. çíà÷åíèå",  //  25 Факт. значение
    u"A026:Deviation~Abweichung~Écart~Îòêëîíåíèå",  //  26 Отклонение
    u"A027:Standard Deviation~Standardabweichung~Écart type~Ñòàíäàðòíîå îòêëîíåíèå",  //  27 Стандартное отклонение
    u"A028:Std.-dev.~Std.-Abw.~Écart-t.",  //  28
    u"A029:Ovality~Ovalität~Ovalité~Îâàëüíîñòü",  //  29 Овальность
    u"A030:Camera~Kamera~Caméra~Êàìåðà",  //  30 Камера
    u"A031:Repeat~&Wiederholen~Répéter~Ïîâòîðèòü",  //  31 Повторить
    u"A032:Delete~Löschen~Supprimer~Óäàëèòü",  //  32 Удалить
    u"A033:Change~Ändern~Modifier~Èçìåíèòü",  //  33 Изменить
    u"A034:Insert~Einfügen~Insérer~Âñòàâèòü",  //  34 Вставить
    u"A035:Next~Vor~Suivant~Äàëåå",  //  35 Далее
    u"A036:Previous~Zurück~Précédent~Íàçàä",  //  36 Назад
    u"A037:Copy~&Kopieren~Copier~Êîïèðîâàòü",  //  37 Копировать
    u"A038:Remark~Bemerkung~Remarque~Ïðèìå÷àíèå",  //  38 Примечание
    u"A039:Search~Suchen~Rechercher~Ïîèñê",  //  39 Поиск
    u"A0B3:New~Erfassen~Nouveau",  //  40
    u"A0B4:Data export~Datenexport~Exportation des données",  //  41
    u"A040:Export~Export~Exporter~Ýêñïîðò",  //  42 Экспорт
    u"A041:Diameter~Durchmesser~Diamètre~Äèàìåòð",  //  43 Диаметр
    u"A042:Printing - please wait !~Beim Drucken - Bitte Warten !~Impression - veuillez patienter !~Ïå÷àòü - ïîäîæäèòå !",  //  44 Печать - подождите !
    u"A043:Start~Starten~Démarrer~Ñòàðò",  //  45 Старт
    u"A044:Text files~Textdateien~Fichiers texte",  //  46
    u"A045:Quantile~Quantile",  //  47
    u"A046:Configuration~Konfiguration~Configuration~Êîíôèãóðàöèÿ",  //  48 Конфигурация
    u"A047:Settings~Einstellungen~Paramètres~Íàñòðîéêè",  //  49 Настройки
    u"A048:Measurement~Messung",  //  50
    u"A0B6:Measuring range~Messbereich",  //  51
    u"A049:Type of camera/driver~Kameratyp/Treiber",  //  52
    u"A050:none~keine~aucun",  //  53
    u"A051:Test~Test~Test~Òåñò",  //  54 Тест
    u"A052:Language~Sprache~Langue~ßçûê",  //  55 Язык
    u"A053:Continue~Weiter~Continuer~Ïðîäîëæèòü",  //  56 Продолжить
    u"A054:&Calibrate~&Kalibrieren",  //  57
    u"A055:Standard printer~Standarddrucker",  //  58
    u"A056:Special printer~Spezieller Drucker",  //  59
    u"A057:Screen~Bildschirm",  //  60
    u"A058:No. of probes:~Probenanzahl:",  //  61
    u"A059:Class~Klasse",  //  62
    u"A070:Save~Speichern~Enregistrer~Ñîõðàíèòü",  //  63 Сохранить
    u"A0D2:Save as~Speichern unter~Enregistrer sous",  //  64
    u"A071:Choose~Wählen",  //  65
    u"A073:Edit~Bearbeiten",  //  66
    u"A072:Create new~Neu erstellen",  //  67
    u"A074:Show~Anzeigen",  //  68
    u"A075:Info~Info",  //  69
    u"A076:No.~Nr.~N°",  //  70
    u"A077:File name~Dateiname",  //  71
    u"A078:Year~Jahr~Année~Ãîä",  //  72 Год
    u"A079:Month~Monat~Mois~Ìåñÿö",  //  73 Месяц
    u"A080:Day~Tag~Jour~Äåíü",  //  74 День
    u"A081:Hour~Stunde~Heure",  //  75
    u"A082:Minute~Minute~Minute",  //  76
    u"A083:Second~Sekunde~Seconde",  //  77
    u"A084:Time~Uhrzeit",  //  78
    u"A085:Last change~Letzte Änderung",  //  79
    u"A086:Free~Frei",  //  80
    u"A087:Parameter~Parameter",  //  81
    u"A088:Landscape format~Querformat",  //  82
    u"A089:Portrait format~Hochformat",  //  83
    u"A090:Document header~Dokumentenkopf",  //  84
    u"A091:Text~Text",  //  85
    u"A0E3:Input text~Text eingeben",  //  86
    u"A092:Printer~Drucker~Imprimante",  //  87
    u"A093:Page~Seite~Page",  //  88
    u"A094:Delete entry~Eintrag löschen",  //  89
    u"A096:Messages~Meldungen",  //  90
    u"A097:Configure~Konfigurieren",  //  91
    u"A099:from~von",  //  92
    u"A0B5:to~bis",  //  93
    u"A0B7:Explore...~Durchsuchen...",  //  94
    u"A0B8:The text is too long~Der Text ist zu lang!",  //  95
    u"A0B9:Only~Nur",  //  96
    u"A0C0:Stop~Halt",  //  97
    u"A0C1:Copy or save picture~Bild kopieren oder speichern",  //  98
    u"A0C2:Version~Version",  //  99
    u"A0C3:User~Anwender",  // 100
    u"A0C4:Short name~Kurzname",  // 101
    u"A0A1:Password~Passwort",  // 102
    u"A0A2:Access rights~Zugriffsrechte",  // 103
    u"A0C5:Save changes~Änderungen speichern",  // 104
    u"A0C6:Reference standard ID~Prüfnormal-ID",  // 105
    u"A0C7:January^February^March^April^May^June^July^August^September^October^November^December~Januar^Februar^März^April^Mai^Juni^Juli^August^September^Oktober^November^Dezember~Janvier^Février^Mars^Avril^Mai^Juin^Juillet^Août^Septembre^Octobre^Novembre^Décembre~ßíâàðü^Ôåâðàëü^Ìàðò^Àïðåëü^Ìàé^Èþíü^Èþëü^Àâãóñò^Ñåíòÿáðü^Îêòÿáðü^Íîÿáðü^Äåêàáðü",  // 106
    u"A0C8:Top~Oben~Haut",  // 107
    u"A0C9:Bottom~Unten~Bas",  // 108
    u"A0D0:Right~Rechts~Droite",  // 109
    u"A0D1:Left~Links~Gauche",  // 110
    u"A0D3:Zoom~Zoom",  // 111
    u"A0D4:Line~Linie",  // 112
    u"A0D5:User ID~Benutzerkennz.",  // 113
    u"A0D6:Database~Datenbank",  // 114
    u"A0D7:Number:~Anzahl:",  // 115
    u"A0E0:Numerical values with decimal comma~Numerische Werte mit Dezimalkomma",  // 116
    u"A0E1:Numerical values with decimal point~Numerische Werte mit Dezimalpunkt",  // 117
    u"A0E2:Restore~Wiederherstellen",  // 118
    u"A0E4:Arrow~Pfeil",  // 119
    u"A0E5:Read~Gelesen",  // 120
    u"A0E6:Write~Geschrieben",  // 121
    u"A0E8:Input~Eingabe",  // 122
    u"A0E9:New~Neu",  // 123
    u"A0F0:Please wait!~Bitte warten!~Veuillez patienter !~Ïîäîæäèòå!",  // 124 Подождите!
    u"S38Z:Pre-decimal places~Vorkomma-Stellen",  // 125
    u"A0F2:Post-decimal places~Nachkomma-Stellen",  // 126
    u"A0F3:Insert text~Text einfügen",  // 127
    u"A0F4:Insert variable~Variable einfügen",  // 128
    u"A0F5:Standard~Standard",  // 129
    u"A0F6:Grafic files~Grafikdateien",  // 130
    u"A0F7:Option~Option",  // 131
    u"A0F8:Number~Nummer",  // 132
    u"A0F9:Not found~Nicht gefunden!~Introuvable",  // 133
    u"A0G0:Text is saved in the windows clipboard!~Text ist in der Windows Zwischenablage gespeichert!",  // 134
    u"A0G1:Coordinate~Koordinate",  // 135
    u"A0G2:Contents~Inhalt",  // 136
    u"A0G3:Position cursor to~Cursor positionieren auf",  // 137
    u"A0G4:Import~Import",  // 138
    u"A0G5:Print start dialog~Druck-Startdialog",  // 139
    u"A0G6:Note~Hinweis",  // 140
    u"A0G7:See also~Siehe auch",  // 141
    u"A0G8:Usage~Anwendung",  // 142
    u"A0G9:Remove~Entfernen",  // 143
    u"A0H0:Not all cameras are available!~Nicht alle Kameras sind verfügbar!",  // 144
    u"A0H1:Basic database settings~Grundlegende Datenbankeinstellungen",  // 145
};
// clang-format on

} // namespace

// Only the place of the colon is checked. The four characters before it are compared with nothing,
// so "S38Z:" passes as well as "A002:". For "A002:&Yes~&Ja" the colon is Text[4] and "&Yes~&Ja"
// goes on to Language_Text. Marks such as "&" or the "^" between the month names get no treatment
// here.
std::u16string Keyed_Text(std::u16string_view Text) {
    // The length is tested first because Text[4] would lie outside a shorter text. The same test
    // keeps substr below from throwing, since position 5 is allowed once there are five
    // characters. A bare "A001:" therefore passes without a beep and hands an empty text on.
    if (Text.size() < 5 || Text[4] != u':') {
        // Called through the pointer without a test for null, so whatever replaces the default
        // must be a real function.
        Refusal_Beep();
        return {};
    }
    // The limit counts from behind the colon, and substr shortens it to what is there. A text of
    // 10005 characters still goes on whole; from one of 10006 the last character is dropped.
    return Language_Text(Text.substr(5, Max_Keyed_Length));
}

// Code is the position of the row, not the number in its key: code 12 gives "A098:Files~Dateien",
// while key A012 stands in row 10. Inserting or moving a row changes what the codes behind it
// mean. The array's size is fixed at 146, so taking out a row without lowering that number still
// compiles; it leaves an empty last row, which Keyed_Text then refuses with a beep.
std::u16string Standard_Text(uint8_t Code) {
    // The table ends at 145 but the type reaches 255. Codes 146 to 255 return here, before
    // Keyed_Text, so they give no beep and the same four characters in each language.
    if (Code >= Standard_Texts.size()) return u"????";
    return Keyed_Text(Standard_Texts[Code]);
}

std::u16string Confirmation_Title() {
    return Keyed_Text(Confirmation_Caption);
}

// The view points at a string literal, which lives as long as the program, so a caller may keep
// it. Code 3 gives the whole "A005:&Cancel~..." with its key, untouched by the language setting.
std::u16string_view Stored_Standard_Text(uint8_t Code) {
    if (Code >= Standard_Texts.size()) return {};
    return Standard_Texts[Code];
}
