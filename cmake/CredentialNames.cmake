# The names under which users store the relay password, for the instructions that the build writes
# (README.txt in the Windows zip, relay-password.txt next to the Linux program) and for the tests
# that store one exactly as those instructions say. They must be the ones the program looks for:
# CredentialTargetName and SecretServiceAttributes in machine_code_tool/platform/credential_store.h.
#
# mct_credential_names(<host> <port> <target var> <attributes var>)
#   <target var>      the Windows credential's target name: machine-code-tool:smtp://<host>:<port>,
#                     an IPv6 address in brackets; the credential's user name is the login;
#   <attributes var>  the Secret Service item's attributes for the relay, as secret-tool takes
#                     them: application machine-code-tool server <host> port <port>; the login
#                     follows as "user <login>".
function(mct_credential_names host port target_var attributes_var)
  set(url_host "${host}")
  if(host MATCHES ":")
    set(url_host "[${host}]")
  endif()
  set(${target_var} "machine-code-tool:smtp://${url_host}:${port}" PARENT_SCOPE)
  set(${attributes_var} "application machine-code-tool server ${host} port ${port}" PARENT_SCOPE)
endfunction()
