# Windows: the morvane tool (filled in below).
