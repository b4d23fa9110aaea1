/*
 * Lists the shell's interface texts as X(name, English text) pairs, which the macro on the last
 * line expands into the ShellText wordings. Code reads them through Text, as in
 * Text(ShellText::NotPort).arg(port). The English text is what shows for any name the language
 * file has no entry for. Placeholders %1 and %2 are filled by QString::arg, so a translation must
 * keep them. The order here is the order these wordings take in InterfaceTexts::All and
 * MessageLines.
 */
#pragma once

#include "platform/Wording.h"

// The main window's texts that code sets: the languages' names and the
// direction buttons, the menus, the file dialogs' filters (a filter's
// patterns in brackets stay as they are), the proxy's failures, the headings
// and the parts of speech of a dictionary entry.
#define LEXORVIA_SHELL_TEXTS(X)                                                                                        \
    X(English, "English")                                                                                              \
    X(Vietnamese, "Vietnamese")                                                                                        \
    X(Direction, "Translate %1 to %2")                                                                                 \
    X(Cut, "Cut")                                                                                                      \
    X(Copy, "Copy")                                                                                                    \
    X(Paste, "Paste")                                                                                                  \
    X(Clear, "Clear")                                                                                                  \
    X(Options, "Options")                                                                                              \
    X(Try, "Try Morvane Translator Pro")                                                                               \
    X(VisitHome, "Visit Home")                                                                                         \
    X(ContactUs, "Contact Us")                                                                                         \
    X(About, "About")                                                                                                  \
    X(OpenTextFilter, "Text Documents(*.txt)")                                                                         \
    X(OpenAllFilter, "All files (*)")                                                                                  \
    X(SaveTextFilter, "Text Files(*.txt)")                                                                             \
    X(SaveHtmlFilter, "HTML Files(*.html *.htm)")                                                                      \
    X(MoreFailures, "and %1 more")                                                                                     \
    X(NotInteger, "'%1' is not a valid integer value")                                                                 \
    X(NotPort, "'%1' is not a valid port number (1 to 65535)")                                                         \
    X(DictReading, "Pronunciation:")                                                                                   \
    X(DictAlternatives, "Other translations:")                                                                         \
    X(DictDefinitions, "Definitions:")                                                                                 \
    X(DictExamples, "Examples:")                                                                                       \
    X(DictSynonyms, "Synonyms:")                                                                                       \
    X(PosNoun, "Noun")                                                                                                 \
    X(PosVerb, "Verb")                                                                                                 \
    X(PosAdjective, "Adjective")                                                                                       \
    X(PosAdverb, "Adverb")                                                                                             \
    X(PosPreposition, "Preposition")                                                                                   \
    X(PosPronoun, "Pronoun")                                                                                           \
    X(PosConjunction, "Conjunction")                                                                                   \
    X(PosInterjection, "Interjection")                                                                                 \
    X(PosExclamation, "Exclamation")                                                                                   \
    X(PosArticle, "Article")                                                                                           \
    X(PosDeterminer, "Determiner")                                                                                     \
    X(PosNumeral, "Numeral")                                                                                           \
    X(PosAbbreviation, "Abbreviation")                                                                                 \
    X(PosPhrase, "Phrase")                                                                                             \
    X(PosPrefix, "Prefix")                                                                                             \
    X(PosSuffix, "Suffix")                                                                                             \
    X(PosParticle, "Particle")                                                                                         \
    X(PosAuxiliaryVerb, "Auxiliary verb")                                                                              \
    X(Speak, "Speak")                                                                                                  \
    X(StopSpeaking, "Stop Speaking")                                                                                   \
    X(History, "History")                                                                                              \
    X(HistoryTitle, "Translation history")                                                                             \
    X(HistoryTime, "Time")                                                                                             \
    X(HistoryDirection, "Direction")                                                                                   \
    X(HistoryText, "Text")                                                                                             \
    X(HistoryTranslation, "Translation")                                                                               \
    X(HistoryEnVi, "English → Vietnamese")                                                                             \
    X(HistoryViEn, "Vietnamese → English")                                                                             \
    X(HistoryCount, "%1 translations kept")                                                                            \
    X(HistoryFound, "%1 of them found")                                                                                \
    X(HistoryOff, "The history is off: translations are not kept. Options, General turns it on again.")                \
    X(HistoryMovedAside, "The history file could not be read; it was kept as %1 and a new history was started.")       \
    X(HistoryNotAFile, "The history cannot be kept: %1 is not a plain file or folder.")                                \
    X(HistoryOtherOwner, "The history cannot be kept: %1 belongs to another user.")                                    \
    X(HistoryCannotOpen, "The history cannot be kept in %1: %2")                                                       \
    X(HistoryDiskFull, "The disk is full: %1 translations wait to be kept.")                                           \
    X(HistoryLocked, "Another program holds the history file: %1 translations wait to be kept.")                       \
    X(HistoryNewer, "The history file %1 comes from a newer version of Lexorvia; it is left as it is.")                \
    X(HistoryFailed, "The history cannot be kept: %1")                                                                 \
    X(HistoryDeleteQuestion, "Remove the %1 selected translations from the history?")                                  \
    X(HistoryClearQuestion, "Remove every translation from the history?")                                              \
    X(HistoryTsvFilter, "Tab-separated text (*.tsv)")                                                                  \
    X(HistoryCsvFilter, "Comma-separated values (*.csv)")

// Expands the list into ShellText. Each pair becomes a Wording with that name and English text,
// and ShellText::All collects them, which InterfaceTexts::All reads before the other layers.
// DictionaryView's table refers to the Pos wordings by name, so renaming one means changing that
// table too.
LEXORVIA_WORDINGS(ShellText, LEXORVIA_SHELL_TEXTS)
