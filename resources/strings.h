#pragma once
// The program's string table: every user-visible text by its id (UTF-8).

namespace strings {

// The text of id, or nullptr when the table has none.
const char* Find(int id);

// The text of id, or "" when the table has none.
const char* Load(int id);

}  // namespace strings
