#pragma once
// The removal log of what a piece of a test does: the log opened afresh on a
// file ("QXCLIUN_LOG"), the piece run, the log closed and read back.
#include <functional>
#include <string>

namespace qxtest {

// On logFile, which is deleted first and stays afterwards.
std::string RemovalLogDuring(const std::wstring& logFile, const std::function<void()>& run);
// On a file in a scratch folder of its own, gone afterwards.
std::string RemovalLogDuring(const std::function<void()>& run);

} // namespace qxtest
