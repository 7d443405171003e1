#pragma once
// Restarts Windows; the result is not reported, and the program ends by itself afterwards.
void RestartComputer();
