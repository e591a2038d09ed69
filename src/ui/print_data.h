#pragma once

class wxPrintData;
class wxPageSetupDialogData;

/// Process-wide print data (A4) and page setup data (15 mm margins), alive from start-up to exit.
extern wxPrintData* SharedPrintData;
extern wxPageSetupDialogData* SharedPageSetupData;

/// Creates SharedPrintData and SharedPageSetupData (idempotent).
void CreateSharedPrintData();
/// Deletes both, each only if present.
void DeleteSharedPrintData();
