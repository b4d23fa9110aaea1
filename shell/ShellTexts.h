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
    X(StopSpeaking, "Stop Speaking")

LEXORVIA_WORDINGS(ShellText, LEXORVIA_SHELL_TEXTS)
