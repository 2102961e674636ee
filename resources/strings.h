#pragma once
// Texts by number, as the wizard still asks for them. Transitional: the
// wizard moves to texts::TextId, Text and Format (resources/texts.h), and
// this header goes then.

namespace strings {

// The text with number id, or nullptr when the table has none. Texts the
// wizard formats printf-style (201, 202, 207) come with "%s" placeholders.
const char* Find(int id);

// The text with number id, or "" when the table has none.
const char* Load(int id);

}  // namespace strings
