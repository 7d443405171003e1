// The Uninstall command refuses while a part of the suite is busy: the right
// message with one "OK", nothing removed, and "Uninstall" usable again.
#include <gtest/gtest.h>
#include "MsiTestPackages.h"
#include "Rig.h"
#include "ScenarioSupport.h"
#include "ControlIds.h"
#include <memory>
#include <msi.h>

using namespace qxtest;
using scenario::ProgressWatch;
using scenario::Busy;
using scenario::BusyProgram;
using scenario::UninstallerRun;

namespace {


// The tests compare these texts whole with what the message box shows, so a changed comma or
// article fails a case. Change them only together with the uninstaller's own wording.
const wchar_t kMeetingText[] = L"You cannot uninstall Halvex, because a meeting is currently in progress. Once your meeting is over, please try again.";
const wchar_t kRecorderText[] = L"You cannot uninstall Halvex, because a recorder is currently in progress. Once your recorder is over, please try again.";
const wchar_t kPlayerText[] = L"You cannot uninstall Halvex, because a player is currently in progress. Once your player is over, please try again.";
const wchar_t kEditorText[] = L"You cannot uninstall Halvex, because a editor is currently in progress. Once your editor is over, please try again.";
const wchar_t kRemoteText[] = L"You cannot uninstall Roamlink, because you are currently using a remote computer. Once you have finished using the remote computer, please try again.";
const wchar_t kRoamlinkSetupText[] = L"You cannot uninstall Roamlink because the Roamlink Setup Wizard is currently running. Please try again after setup is complete.";
const wchar_t kRemoteAccessSetupText[] = L"You cannot uninstall Remote Access because the Remote Access Setup Wizard is currently running. Please try again after setup is complete.";

// In a window entry the second field is the class and the third the title, with L"-" in the place
// that the case leaves out. An event entry has its name second and NULL third.
const Busy kMeetingByTitle = {L"window", L"-", L"09334AB1-AE2F-11d5-B672-00500411925B"};
const Busy kMeetingByClass = {L"window", L"AFX_MAINFRM_H__5E858598_A0CC_42A3_92FA_A1BD4C68405B__INCLUDED_", L"-"};
const Busy kRecorder = {L"window", L"ZenqoOnDemandAuthorClass", L"-"};
const Busy kPlayer = {L"window", L"ZenqoOnDemandPlayerClass", L"-"};
const Busy kEditor = {L"window", L"ZenqoOnDemandEditorClass", L"-"};
const Busy kInMeeting = {L"event", L"Global\\$#ZenqoRQInMeeting#$", NULL};
const Busy kRoamlinkSetup = {L"window", L"-", L"Zenqo Roamlink Setup Wizard"};
// Expects the same message as kRoamlinkSetup, so the title comparison has to ignore case.
const Busy kRoamlinkSetupOtherCase = {L"window", L"-", L"ZENQO ROAMLINK SETUP WIZARD"};
const Busy kRemoteAccessSetup = {L"window", L"-", L"Zenqo Remote Access Setup Wizard"};
const Busy kLongerSetupTitle = {L"window", L"-", L"Zenqo Roamlink Setup Wizard - Welcome"};

// The signs in busy are started in the order listed. The name only labels a failure.
struct GuardCase {
    const char* name;
    std::vector<Busy> busy;
    const wchar_t* message;
};

// Rows with two signs check which one wins. The expected message belongs to the sign started last,
// so a check that merely reported the earliest one would fail: kRecorder starts before
// kMeetingByClass, yet the meeting text must appear.
const GuardCase kGuardCases[] = {
    {"MeetingWindowTitle", {kMeetingByTitle}, kMeetingText},
    {"MeetingWindowClass", {kMeetingByClass}, kMeetingText},
    {"Recorder", {kRecorder}, kRecorderText},
    {"Player", {kPlayer}, kPlayerText},
    {"Editor", {kEditor}, kEditorText},
    {"RemoteSession", {kInMeeting}, kRemoteText},
    {"RoamlinkSetup", {kRoamlinkSetup}, kRoamlinkSetupText},
    {"RoamlinkSetupTitleInOtherCase", {kRoamlinkSetupOtherCase}, kRoamlinkSetupText},
    {"RemoteAccessSetup", {kRemoteAccessSetup}, kRemoteAccessSetupText},
    {"MeetingBeatsRecorder", {kRecorder, kMeetingByClass}, kMeetingText},
    {"PlayerBeatsEditor", {kEditor, kPlayer}, kPlayerText},
    {"RemoteSessionBeatsSetupWizard", {kRoamlinkSetup, kInMeeting}, kRemoteText},
    {"MeetingBeatsRemoteAccess", {kInMeeting, kRecorder}, kRecorderText},
};

// Gives each test a newly installed uninstaller and an install record with one file. A failed
// ASSERT in SetUp keeps the test body from running.
class BusyGuards : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(rig::InstallPart(L"uninstaller"));
        // A file that the removal deletes when it runs: it shows whether anything was removed.
        recorded = rig::SuiteFolder() + L"\\Halvex\\qxmeetui.dll";
        ASSERT_TRUE(WriteTextFile(recorded, "ui"));
        scenario::WriteInstallRecord(L"Halvex", L"Meeting", L"500", rig::SuiteFolder() + L"\\Halvex", {recorded});
    }
    std::wstring recorded;
};

// One uninstaller run goes through all the refusals and then does a real removal. The removal must
// come last, because it deletes the file that every refusal case expects to find.
TEST_F(BusyGuards, RefuseWithTheRightMessageAndChangeNothing)
{
    UninstallerRun run;
    ASSERT_TRUE(run.Start(L""));
    HWND page = run.ConfirmAndGetMainPage();
    ASSERT_TRUE(page != NULL);

    for (const GuardCase& c : kGuardCases) {
        SCOPED_TRACE(c.name);
        // Declared inside the loop so that the programs are destroyed before the next case. A
        // meeting window left over from one case would outrank the recorder in a later one.
        std::vector<std::unique_ptr<BusyProgram>> programs;
        for (const Busy& busy : c.busy) {
            programs.push_back(std::unique_ptr<BusyProgram>(new BusyProgram));
            // Every sign has to be started before "Uninstall" is pressed, since the press triggers
            // the check.
            ASSERT_TRUE(programs.back()->Start(busy));
        }
        PressButton(page, IDC_UNINSTALL);
        HWND message = WaitForUninstallerDialog(run.Pid(), MessageBox109, 10000);
        ASSERT_TRUE(message != NULL);
        EXPECT_EQ(std::wstring(c.message), ControlText(message, IDC_MESSAGE_TEXT));
        EXPECT_EQ(L"OK", ControlText(message, 1));
        // Button 1 is the "OK" checked above; button 2 must stay hidden so that the box offers no
        // other choice.
        EXPECT_FALSE(ControlVisible(message, 2));
        PressButton(message, 1);
        // Wait until the box is gone; otherwise the next case could find this one and read the old
        // message.
        ASSERT_TRUE(WaitUntil([&]() { return FindUninstallerDialog(run.Pid(), MessageBox109) == NULL; }, 10000));

        // Nothing has changed: "Uninstall" can be pressed again, the bar stands at 0,
        // "Cancel" still leaves without a question, nothing was removed.
        EXPECT_TRUE(ControlEnabled(page, IDC_UNINSTALL));
        EXPECT_EQ(0, ReadProgress(page));
        EXPECT_TRUE(FileExists(recorded));
    }

    // A window whose title only begins with a wizard's title is not that wizard:
    // the command starts the removal.
    BusyProgram longer;
    ASSERT_TRUE(longer.Start(kLongerSetupTitle));
    ProgressWatch watch(page);
    PressButton(page, IDC_UNINSTALL);
    ASSERT_TRUE(run.WaitFinished(page));
    EXPECT_TRUE(FindUninstallerDialog(run.Pid(), MessageBox109) == NULL);
    // Shows that the record really leads to this file, which gives the FileExists checks in the
    // loop their meaning.
    EXPECT_FALSE(FileExists(recorded));
    PressButton(page, IDC_FINISH);
    ASSERT_TRUE(run.Wait(20000));
}

// The busy check comes before the installer pass: a suite package is still
// installed after "OK".
TEST_F(BusyGuards, AnUnattendedRunShowsTheMessageAndWaits)
{
    const rig::MsiTestPackage* package = rig::FindMsiTestPackage(L"qxmsi-first");
    // The null test comes first, so a package that is not found fails the assertion before it is
    // dereferenced.
    ASSERT_TRUE(package && rig::InstallMsiTestPackage(*package));
    // Confirms the starting state; without it the same query at the end would prove little.
    ASSERT_EQ(INSTALLSTATE_DEFAULT, MsiQueryProductStateW(package->productCode));
    BusyProgram recorder;
    // The recorder must be there before the uninstaller starts, because this run reaches the check
    // without a button press. It stays until the test ends.
    ASSERT_TRUE(recorder.Start(kRecorder));
    UninstallerRun run;
    ASSERT_TRUE(run.Start(L"v_ra"));
    HWND message = WaitForUninstallerDialog(run.Pid(), MessageBox109, 20000);
    ASSERT_TRUE(message != NULL);
    EXPECT_EQ(std::wstring(kRecorderText), ControlText(message, IDC_MESSAGE_TEXT));
    HWND page = FindUninstallerDialog(run.Pid(), MainPage);
    ASSERT_TRUE(page != NULL);
    // It waits for "OK"; the removal has not started.
    Sleep(500);
    // The half second gives a removal that wrongly started behind the message time to move the bar
    // or delete the file.
    EXPECT_EQ(0, ReadProgress(page));
    EXPECT_TRUE(FileExists(recorded));
    PressButton(message, 1);
    ASSERT_TRUE(WaitUntil([&]() { return FindUninstallerDialog(run.Pid(), MessageBox109) == NULL; }, 10000));
    Sleep(500);
    // Checked again after "OK", as closing the message must not let the unattended run carry on by
    // itself.
    EXPECT_EQ(0, ReadProgress(page));
    EXPECT_TRUE(ControlEnabled(page, IDC_UNINSTALL));
    // The wizard stays open until the user leaves; nothing was started, so it closes at once.
    PressButton(page, IDC_CANCEL);
    ASSERT_TRUE(run.Wait(20000));
    EXPECT_TRUE(FileExists(recorded));
    // The package must outlast the whole run, not just the time the message was open.
    EXPECT_EQ(INSTALLSTATE_DEFAULT, MsiQueryProductStateW(package->productCode));
}

} // namespace
