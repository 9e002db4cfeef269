# cmake -DIN=plain.txt -DOUT=windows.txt -DTALLOWICK_VERSION=1.2.3 -P windows_text.cmake
# Copies a UTF-8 text with LF line ends as Windows' own editors like it best:
# a byte order mark first and CR LF line ends; @TALLOWICK_VERSION@ becomes the
# version.
file(READ ${IN} text)
string(CONFIGURE "${text}" text @ONLY)
string(REPLACE "\r\n" "\n" text "${text}")
string(REPLACE "\n" "\r\n" text "${text}")
string(ASCII 239 187 191 bom)
file(WRITE ${OUT} "${bom}${text}")
