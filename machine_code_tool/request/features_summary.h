#pragma once

#include <vector>

#include <wx/string.h>

// One feature count as the summary sees it: its label in the window's language and the field's
// own text.
struct FeatureCount {
    wxString label;
    wxString text;
};

// The features summary: each checked feature's label followed by ";", then, for each count whose
// number is 1 or more, its label, the field's text as typed (007 stays 007), the unit and ";".
wxString BuildFeaturesSummary(const std::vector<wxString>& checkedLabels, const std::vector<FeatureCount>& counts,
                              const wxString& unit);
