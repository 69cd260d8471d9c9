// The command handlers, one per command word.
//
// Each takes the line's tokens without the command word (still ending with
// ";") and the engine, and returns the tokens it left over, which the
// dispatcher discards. Syntax errors print their message and return; errors
// that must end the statement go through statement_error.h.
#pragma once

#include "engine/db_engine.h"
#include "language/token_list.h"

// CREATE TABLE name ( column type [,] ... ) [PRIMARY KEY ( name [,] ... )] ;
TokenList createCMD(TokenList tokens, DBEngine& engine);
// INSERT INTO name VALUES FROM ( value [,] ... ) ;
// INSERT INTO name VALUES FROM RELATION expression ;
TokenList insertCMD(TokenList tokens, DBEngine& engine);
// UPDATE name SET ( attribute = value [,] ... ) [WHERE ( condition )] ;
TokenList updateCMD(TokenList tokens, DBEngine& engine);
// DELETE FROM name [WHERE ( condition )] ;
TokenList deleteCMD(TokenList tokens, DBEngine& engine);
// SHOW name ;  or  SHOW expression ;
TokenList showCMD(TokenList tokens, DBEngine& engine);
// SAVE name ;  writes name.txt
TokenList saveCMD(TokenList tokens, DBEngine& engine);
// OPEN name ;  replays name.txt line by line
TokenList openCMD(TokenList tokens, DBEngine& engine);
// CLOSE name ;
TokenList closeCMD(TokenList tokens, DBEngine& engine);
// EXIT ;  ends the run with status 0 (throws SessionEnd, never returns)
[[noreturn]] TokenList exitCMD(TokenList tokens, DBEngine& engine);

// Scripts may open further scripts this deep (each level holds a file open).
inline constexpr int kMaxScriptNesting = 64;
