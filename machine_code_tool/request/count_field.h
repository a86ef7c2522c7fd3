#pragma once

#include <wx/string.h>

// The number of a count field's text; see ParseCount. The one reader shared by the features
// summary and the request text, so the two never disagree about a count.
long CountOf(const wxString& text);
