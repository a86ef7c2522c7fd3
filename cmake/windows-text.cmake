# Copies a UTF-8 text file for Windows readers: CRLF line ends and a byte order mark. The build's
# values are filled in where the text names them: @CREDENTIAL_TARGET@, @LICENSING_MAILBOX@.
# -DIN=<file> -DOUT=<file> [-DCREDENTIAL_TARGET=<name>] [-DLICENSING_MAILBOX=<address>]
file(READ ${IN} text)
string(CONFIGURE "${text}" text @ONLY)
string(REPLACE "\r\n" "\n" text "${text}")
string(REPLACE "\n" "\r\n" text "${text}")
string(ASCII 239 187 191 bom)
file(WRITE ${OUT} "${bom}${text}")
