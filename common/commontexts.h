#pragma once

// Texts the shared code shows to the user.
inline constexpr const char* kPortAccessErrorPrefix = "Ошибка при обращении к ";  // + port name
inline constexpr const char* kWriteFailedFormat = "WF error %d\n";
