/*
 * Creates the process-wide print and page setup data on demand and deletes them in reverse order.
 * Each pointer is reset to null, so a later create rebuilds it.
 */
#include "ui/print_data.h"

#include <wx/cmndata.h>

wxPrintData* SharedPrintData = nullptr;
wxPageSetupDialogData* SharedPageSetupData = nullptr;

void CreateSharedPrintData() {
    if (!SharedPrintData) {
        SharedPrintData = new wxPrintData;
        SharedPrintData->SetPaperId(wxPAPER_A4);
    }
    if (!SharedPageSetupData) {
        // Built from SharedPrintData, so it takes that data's paper.
        SharedPageSetupData = new wxPageSetupDialogData(*SharedPrintData);
        SharedPageSetupData->SetMarginTopLeft(wxPoint(15, 15));
        SharedPageSetupData->SetMarginBottomRight(wxPoint(15, 15));
    }
}

void DeleteSharedPrintData() {
    delete SharedPageSetupData;
    SharedPageSetupData = nullptr;
    delete SharedPrintData;
    SharedPrintData = nullptr;
}
