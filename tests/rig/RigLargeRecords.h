#pragma once
// A large install-record tree, laid in the shape the suite's installers give
// it, for tests and measurements of the record passes at thousands of files.
#include <string>
#include <vector>

namespace rig {

struct LargeRecordTree {
    int fileValues;                     // record values that name a file, over all records
    std::vector<std::wstring> removed;  // files that the two record passes (meeting side, then agent side) delete
    std::vector<std::wstring> kept;     // files that a record which stays also lists, or that no pass walks
};

// Lays fileValues file values below HKEY_LOCAL_MACHINE "Software\NORVALINK\Deinstall"
// (32-bit view) and creates every file they name. The values go round the
// records of both removal sides in a fixed cycle:
//   Zenqo Meetings\Halvex\500   files of its own, files it shares with the
//                               "350" record and files it shares with the "319" record
//   Zenqo Meetings\Halvex\350   files of its own and the ones it shares with "500"
//   Zenqo Meetings\Tools\700    files of its own
//   Zenqo Meetings\outlook\500  files of its own (the set no pass walks)
//   Zenqo Roamlink\Agent\319    files of its own and the ones it shares with "500"
// Of every twelve values, six name a file of its own that goes; the other six
// name four files that stay. Returns false when something could not be laid.
bool InstallLargeRecordTree(int fileValues, LargeRecordTree* tree);

// Removes the files and folders the large tree laid, and the record tree.
void RemoveLargeRecordTree();

} // namespace rig
