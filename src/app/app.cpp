#include "app/app.h"

#include "app/command_line.h"
#include "frame/oxalune_frm.h"
#include "i18n/lng_dialog.h"
#include "i18n/wx_text.h"
#include "platform/program_dir.h"
#include "settings/ini_file.h"
#include "ui/dialog_font.h"
#include "ui/message_box.h"
#include "ui/print_data.h"

#include <new>
#include <sys/stat.h>
#include <vector>
#include <wx/filename.h>
#include <wx/settings.h>

OxaluneFrm* MainFrame = nullptr;

OxaluneFrm* StartApplication(const std::string& programDirectory, int argc,
                             const char* const* argv) {
    // 1-2. The program directory becomes the working directory, so "Data/" and "./Locale"
    // are found next to the program wherever it was started from.
    platform::ChangeWorkingDirectory(programDirectory);

    // 3. From here on every reader of settings reaches the file next to the program.
    GetSettingsFile(programDirectory + "/Oxalune.ini");

    // 4. Texts and language; may show the language dialog before any window exists.
    InitLocalisation();

    // 5. Base font size for the dialogs.
    BaseFontPointSize = wxSystemSettings::GetFont(wxSYS_DEFAULT_GUI_FONT).GetPointSize();

    // 6. Print settings for the run.
    CreateSharedPrintData();

    // 7. Recordings folder; a failure shows later as a failure to write a recording.
    if (!wxFileName::DirExists("Data"))
        ::mkdir("Data", 0777);

    // 8. Command line.
    app::ParseCommandLine(argc, argv);

    // 9-13. The main frame.
    auto* frame = new OxaluneFrm(nullptr, 1, "Oxalune");
    MainFrame = frame;
    if (wxTheApp)
        wxTheApp->SetTopWindow(frame);
    if (app::IsSizeLimited()) {
        frame->SetMinSize(wxSize(800, 600));
        frame->SetSize(wxSize(800, 600));
    }
    frame->Centre(wxBOTH);
    wxString title = "Oxalune V0.981";
    if (!app::IsSizeLimited())
        title += "  [+]";
    frame->SetTitle(title);
    frame->Show(true);
    return frame;
}

bool OxaluneFrmApp::OnInit() {
    RegisterDialogFonts();
    std::vector<std::string> args;
    std::vector<const char*> argv;
    for (int i = 0; i < this->argc; ++i)
        args.push_back(this->argv[i].utf8_string());
    for (const auto& a : args)
        argv.push_back(a.c_str());
    StartApplication(platform::ProgramDirectory(), static_cast<int>(argv.size()), argv.data());
    return true;
}

int OxaluneFrmApp::OnExit() {
    DeleteSharedPrintData();
    return wxApp::OnExit();
}

bool HandleMainLoopException() {
    try {
        throw;
    } catch (const std::bad_alloc&) {
        ShowMessage(WxText(11081), WxText(10103));
        return true;
    }
}

bool OxaluneFrmApp::OnExceptionInMainLoop() {
    return HandleMainLoopException();
}
