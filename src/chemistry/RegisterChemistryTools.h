#pragma once

// Puts this folder's tool windows into the launcher's tool table.
void RegisterChemistryTools();
