// The optional features, in the one fixed order that the features summary lists them in and that
// the request translates their names in.
#pragma once

#include <array>
#include <optional>

#include <wx/string.h>

#include "text/text_catalogue.h"

struct Feature {
    int id;                                    // identifier of the feature's checkbox
    wxString (TextCatalogue::*label)() const;  // the feature's name in a catalogue's language
    bool onByDefault;                          // state after the default selection
};

constexpr std::size_t kFeatureCount = 33;

const std::array<Feature, kFeatureCount>& FeatureTable();

// Identifiers of the two feature count fields, "Safe copy" and "Copy snapshot".
constexpr int kSafeCopyId = 6030;
constexpr int kCopySnapshotId = 6031;

// Whether `a` and `b` are the same text but for the letter case of A to Z: how the command line
// compares names that users type. Other letters are compared as they are, so the result is the
// same under every locale (which would otherwise decide whether the Kelvin sign is a "k").
bool IsSameIgnoringAsciiCase(const wxString& a, const wxString& b);

// The position in FeatureTable() of the feature named `name`: its English label in any letter
// case of A to Z, or its Chinese label exactly. Empty when no feature has that name.
std::optional<std::size_t> FindFeature(const wxString& name);
