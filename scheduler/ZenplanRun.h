#pragma once
// The fixed course of a run of the pass-schedule program.
void ChooseDatabases();
void RunZenplan();  // start-up to the completion line; returns for exit code 0
