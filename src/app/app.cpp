#include "app/app.h"

#include "app/command_line.h"
#include "frame/oxalune_frm.h"
#include "i18n/lng_dialog.h"
#include "i18n/wx_text.h"
#include "platform/layout.h"
#include "platform/program_dir.h"
#include "platform/version.h"
#include "settings/ini_file.h"
#include "ui/dialog_font.h"
#include "ui/message_box.h"
#include "ui/print_data.h"

#include <filesystem>
#include <new>
#include <system_error>
#include <vector>
#include <wx/settings.h>

OxaluneFrm* MainFrame = nullptr;

namespace {

/// Opens the recording named on the command line as a file session. The format and layout
/// messages are the review's own; a file that cannot be opened at all is named with the reason.
void OpenCommandLineFile(OxaluneFrm& frame, const std::filesystem::path& path) {
    std::error_code error;
    if (frame.ReviewRecording(wxString::FromUTF8(path.string()), &error) || !error)
        return;
    wxString message = WxText(11100) + "\n" + wxString::FromUTF8(path.string());
    message += "\n" + wxString::FromUTF8(error.message());
    ShowMessage(message, WxText(10103));
}

} // namespace

OxaluneFrm* StartApplication(const platform::Layout& layout, int argc, const char* const* argv) {
    // Relative names on the command line mean the folder the program was started from.
    std::error_code ec;
    const std::filesystem::path startDirectory = std::filesystem::current_path(ec);

    // Where files live is decided once, here, before anything reads or writes one.
    platform::SetLayout(layout);

    // 1-2. Portable: the program directory becomes the working directory, so "Data/" and
    // "./Locale" are found next to the program wherever it was started from.
    if (!layout.workingDirectory.empty())
        platform::ChangeWorkingDirectory(layout.workingDirectory.string());

    // 3. From here on every reader of settings reaches the layout's settings file.
    if (!layout.portable)
        std::filesystem::create_directories(layout.settingsFile.parent_path(), ec);
    GetSettingsFile(layout.settingsFile);

    // 4. Texts and language; may show the language dialog before any window exists.
    InitLocalisation();

    // 5. Base font size for the dialogs.
    BaseFontPointSize = wxSystemSettings::GetFont(wxSYS_DEFAULT_GUI_FONT).GetPointSize();

    // 6. Print settings for the run.
    CreateSharedPrintData();

    // 7. Recordings folder next to the program; a failure shows later as a failure to write a
    // recording. The user's data folder is only made when it is first used.
    if (layout.portable)
        platform::MakeDataFolder();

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
    wxString title = wxString("Oxalune V") + platform::kProgramVersion;
    if (!app::IsSizeLimited())
        title += "  [+]";
    frame->SetTitle(title);
    frame->Show(true);

    if (!app::CommandLineFile().empty())
        OpenCommandLineFile(*frame, startDirectory / app::CommandLineFile());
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
    StartApplication(
        platform::DecideLayout(platform::ProgramDirectory(), platform::ReadUserEnvironment()),
        static_cast<int>(argv.size()), argv.data());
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
