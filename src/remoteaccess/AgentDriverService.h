#pragma once
// Stops and deletes the agent's kernel driver service "QXNT40K" (NT family only).
void RemoveAgentDriverService();
