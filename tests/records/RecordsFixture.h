#pragma once
// A fixture for tests of the install records: a scratch folder for the files
// that records list, a fresh dialog object, and a record tree that is removed
// again (with any access taken from its keys given back) after each test.
#include <gtest/gtest.h>
#include <string>
#include <vector>
#include "RecordTestSupport.h"
#include "TestSupport.h"
#include "filesystem/InstallRecords.h"
#include "shell/ProgramState.h"
#include "util/RemovalLog.h"
#include "wizard/UnInstallDlg.h"

class RecordsFixture : public ::testing::Test {
protected:
    RecordsFixture() : files(L"records"), dlg(NULL) {}
    void SetUp() override
    {
        g_hInstance = GetModuleHandleW(NULL);
        recordtest::RemoveRecordTree();
        dlg = new CUnInstallDlg;
    }
    void TearDown() override
    {
        for (size_t i = 0; i < denied.size(); ++i)
            recordtest::AllowAllAccess(denied[i]);
        recordtest::RemoveRecordTree();
        delete dlg;
    }
    // A file in the scratch folder, created, and its path.
    std::wstring File(const std::wstring& name)
    {
        std::wstring path = files / name;
        EXPECT_TRUE(qxtest::WriteTextFile(path, "recorded file"));
        return path;
    }
    // A record value naming a new file of that name in the scratch folder.
    void Record(const std::wstring& group, const std::wstring& set, const std::wstring& record,
                const std::wstring& key, const std::wstring& fileName)
    {
        ASSERT_TRUE(recordtest::WriteRecordValue(group, set, record, key, File(fileName)));
    }
    void Deny(const std::wstring& relativeKey)
    {
        ASSERT_TRUE(recordtest::DenyAllAccess(relativeKey));
        denied.push_back(relativeKey);
    }
    void Remove(int mode)
    {
        dlg->recordFilterMode = static_cast<RecordFilter>(mode);
        RemoveRecordedFiles(dlg);
    }
    bool Exists(const std::wstring& fileName) { return qxtest::FileExists(files / fileName); }

    qxtest::ScratchFolder files;
    CUnInstallDlg* dlg;
    std::vector<std::wstring> denied;
};
