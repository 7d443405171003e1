#pragma once
// The document add-in's values under every Office version.
int RemoveOfficeAddinValues();
