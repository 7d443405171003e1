#pragma once
// The suite's words that the walks, the guards and the record filter compare
// names and paths with, each written once. The tables of suitedata hold the
// suite's keys, files and shortcuts; these are the words inside them that a
// rule looks for.
#include <windows.h>

// The brand word as the suite writes it, and its upper-case form, in which
// the path guards search upper-case copies of paths (suitedata/BrandWord
// says when a name holds the word as a word).
const wchar_t kBrandWord[] = L"Zenqo";
const wchar_t kBrandWordUpper[] = L"ZENQO";
// The brand word at the start of a folder's name below another folder.
const wchar_t kBrandFolderStart[] = L"\\Zenqo";

// Another product's folder: a path that holds it is never touched.
const wchar_t kConnectWord[] = L"CONNECT";
// A download cache's folders of controls ("CONFLICT.n"), which the folder
// walk may enter although their names lack the brand word.
const wchar_t kConflictWord[] = L"CONFLICT";

// The install records' names that the record filter and the detection know:
// the agent's version ("319", a record and its folder), the meeting side's
// record that the sharing test counts as staying ("350"), and the key of the
// agent's own records ("RA").
const wchar_t kAgentRecordName[] = L"319";
const wchar_t kStayingMeetingRecordName[] = L"350";
const wchar_t kAgentRecordsKeyName[] = L"RA";
