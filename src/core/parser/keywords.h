// The words of the model language that its scanner reserves, and the test
// whether a text reads back as one identifier of the language.
#ifndef QORVY_CORE_PARSER_KEYWORDS_H
#define QORVY_CORE_PARSER_KEYWORDS_H

// True when the scanner reads the word as a keyword, not as an identifier.
bool Parser_is_keyword(const char *word);

// True when the text is an identifier of the model language as the
// scanner reads it: parts [A-Za-z_][A-Za-z0-9_$#-]* that are no keyword,
// joined by '.', each optionally followed by indices [n] or [-n]; after a
// dot a part may also be a number (a.0); no blank.
bool Parser_is_identifier_text(const char *text);

#endif
