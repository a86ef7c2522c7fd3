// Placeholder until mail delivery lands.
#include "mail/request_mail.h"
int SendRequestMail(const std::u16string&, const std::u16string&, const std::string&) { return -1; }
int ProbeMailServer() { return -1; }
