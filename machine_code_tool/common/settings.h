// Fixed values of the build. One settings source defines them (settings.cpp.in, configured by
// CMake); the program and each test binary link exactly one configured copy.
#pragma once

namespace settings {

extern const char* const SmtpHost;          // host name of the mail relay
extern const unsigned short SmtpPort;       // TCP port of the mail relay
extern const char* const LicensingMailbox;  // sender of every request mail, and the SMTP login
extern const char* const RequestMailbox;    // the one recipient of every request mail
extern const char* const SupportPhone;      // UTF-8; ends the two "request has been sent" texts
extern const int ProbeTimeoutSeconds;       // bound of one whole mail-server probe
extern const int SendTimeoutSeconds;        // bound of one whole request send
// TLS towards the relay: "off", "opportunistic", "required" or "implicit" (the build refuses any
// other value).
extern const char* const SmtpTls;
// The certificate authorities that a verified relay certificate ("required", "implicit") must lead
// to, in place of the system's trust store: the certificates of the PEM bundle MCT_SMTP_CA_FILE,
// read when the build was configured and compiled in as PEM blocks (nothing else: no text between
// them). Empty when the build names no bundle: the system's trust store decides.
extern const char* const SmtpCaCertificates;
// How many certificates SmtpCaCertificates holds; 0 when the build has no in-house CA.
extern const int SmtpCaCertificateCount;

// The name of the environment variable that supplies the SMTP password at run time. The password
// itself is never part of the build.
extern const char* const SmtpPasswordVariable;

}  // namespace settings
