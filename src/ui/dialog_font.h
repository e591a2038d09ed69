#pragma once

class wxFont;
class wxWindow;

/// Point size of the toolkit's normal GUI font, read at start-up; dialogs build their fonts
/// (face "Tahoma") at this size.
extern int BaseFontPointSize;

/// The dialogs' font: face "Tahoma", swiss family, normal style and weight, BaseFontPointSize.
wxFont DialogFont();

/// Registers the bundled dialog fonts (Wine's Tahoma) with the toolkit when they are installed.
void RegisterDialogFonts();

/// Gives dialog and every control in it the dialogs' font; called once its controls exist.
void ApplyDialogFont(wxWindow& dialog);
