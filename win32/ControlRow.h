#pragma once

namespace vantrel::win32 {

enum class ControlId : int;

// What kind of Win32 control a row of the layout becomes.
enum class ControlKind {
    Tabs,         // a tab control; its Page rows are its pages
    Page,         // a tab page: a plain container filling the tab control's page area
    GroupBox,     // a group box, also the container of the controls inside it
    Label,        // static text, sized to its text
    Field,        // a single-line edit field
    Memo,         // a multi-line edit field with both scroll bars
    Button,       // a push button
    RadioButton,  // a radio button whose checks the window makes, so that it sees each change
    CheckBox,
    StatusBar,
};

// One control of the window as the Designer layout places it: position and size in pixels in its
// parent's client area (a page's are its tab control's page area), its design text (Chinese, or
// a text that is never translated) and its settings.
struct ControlRow {
    enum Flag : unsigned {
        Translated = 1,  // the text goes through the string table
        Checked = 2,
        Hidden = 4,
        Flat = 8,  // a field with a thin frame of its own in place of the sunken one
        TabStop = 16,
    };
    ControlId id;
    ControlKind kind;
    ControlId parent;
    struct {
        int x, y, width, height;
    } place;
    const wchar_t* text;
    const wchar_t* hint;  // shown in an empty field; empty for none
    unsigned flags;

    bool has(Flag flag) const { return (flags & flag) != 0; }
};

}  // namespace vantrel::win32
