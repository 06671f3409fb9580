// SPDX-License-Identifier: Zlib
#pragma once
// Keeps the lines SDL_Log writes while it lives, instead of printing them.
#include <SDL.h>

#include <string>
#include <vector>

class LogCapture
{
  public:
    std::vector<std::string> lines;

    LogCapture()
    {
        SDL_LogGetOutputFunction(&old_fn_, &old_data_);
        SDL_LogSetOutputFunction(Keep, this);
    }
    ~LogCapture()
    {
        SDL_LogSetOutputFunction(old_fn_, old_data_);
    }
    LogCapture(const LogCapture &) = delete;
    LogCapture &operator=(const LogCapture &) = delete;

  private:
    SDL_LogOutputFunction old_fn_;
    void *old_data_;

    static void Keep(void *self, int, SDL_LogPriority, const char *message)
    {
        static_cast<LogCapture *>(self)->lines.emplace_back(message);
    }
};
