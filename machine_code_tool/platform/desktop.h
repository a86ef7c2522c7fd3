// Desktop services of the operating system: the user's interface language (platform/language.h),
// the clipboard and the accessible names of the form's fields. One implementation file per OS (desktop_windows.cpp,
// desktop_linux.cpp); the build picks it.
#pragma once

#include <string>

// GetUiLanguageId, for the window.
#include "platform/language.h"

// Prepares the toolkit once per process, before the first window. On Windows there is nothing to
// do. On Linux, it adopts the user's character set for the C library (LC_CTYPE), so that narrow
// text follows the user's locale as it follows the ANSI code page on Windows; and as GTK themes
// give text fields and buttons far more height and padding than the Windows controls that the
// form's fixed height is laid out for, it makes them compact, so the whole form fits in its
// window there too.
void PrepareDesktop();

// Puts the text on the clipboard as Unicode text, exactly as given (no line-end conversion). The
// text stays on the clipboard after the program exits: on Windows the system keeps it; on Linux it
// is handed to the desktop's clipboard manager, when one runs (without one this returns at once,
// and the text lasts as long as the program).
// Reports no failure: when the clipboard cannot be opened or written, nothing happens.
void CopyTextToClipboard(const std::u16string& text);

// Accessible names of the form's fields, for screen readers. Controls are passed as the native
// handles that wxWindow::GetHandle() returns: a GtkWidget* on Linux, an HWND on Windows. A null
// handle is ignored.
//
// Names `field` by the static text `label` that stands before it on the form. On Windows this does
// nothing: an edit or combo box control takes its name from the static text created right before
// it, and the form creates every labelled field right after its label. On Linux the label becomes
// the field's label-for / labelled-by relation, which screen readers announce as its name.
void SetFieldLabel(void* label, void* field);

// Gives `field`, which has no static text before it, the accessible name `name`.
void SetFieldName(void* field, const std::u16string& name);
