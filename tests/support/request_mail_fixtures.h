// Request mail bodies in the Chinese national charsets, as mail programs on Chinese systems send
// them; made with Python's codecs from the request text that the comments give, so that no test
// encodes them with the code that reads them.
#pragma once

namespace request_mail_fixtures {

// The machine code of both fixtures.
inline const char kFixtureCode[] = "QkZFQkZCRkYwMDA5MDZFQXxQQzAxfA==";

// The request of the first product, Trial, the licensee "Smile U+1F600 Co" (a character beyond
// the BMP, which GBK cannot hold), the reseller 示例代理, the version V3.0.0, 5 pure printers,
// 2 Sharp, 3 card readers, 1 node server, the default features and kFixtureCode: in GB18030
// with CRLF line ends, as base64.
inline const char kGb18030Base64[] =
    "ytrIqLL6xrcgob5WZWxtaXJhLdTGtPLTobncwO3GvcyoyO28/qG/DQqw5rG+IKG+16jStbDmob8N"
    "CsrayKjTw7unyKuzxiChvlNtaWxlIJQ5/DYgQ28oytTTw8rayKgpob8NCrT6wO3JzMP7s8Ygob7K"
    "vsD9tPrA7aG/DQrK2siosOaxviChvlYzLjAuMKG/DQq0v7Ty06G7+sr9IKG+NaG/DQq4tLrPu/rK"
    "/SDPxMbVob4yob8NCsuiv6jG98r9wb+hvjOhvw0Kvdq147f+zvHG98r9wb+hvjGhvw0K0aG5urmm"
    "xNzB0LHtIKG+y6K/qLTy06E7wv7TzrTy06E7t9bVy7Gose07xeS27rncwO07yeixuLzgv9g7zbPS"
    "u8f9tq87v+y93cmow+g7ob8NCg0Ku/rG98LrOg0KUWtaRlFrWkNSa1l3TURBNU1EWkZRWHhRUXpB"
    "eGZBPT0=";
// The same with the licensee 示例公司, in GBK.
inline const char kGbkBase64[] =
    "ytrIqLL6xrcgob5WZWxtaXJhLdTGtPLTobncwO3GvcyoyO28/qG/DQqw5rG+IKG+16jStbDmob8NCsrayKjTw7unyKuzxiChvsq+wP25q8u+"
    "KMrU08PK2sioKaG/DQq0+sDtyczD+7PGIKG+yr7A/bT6wO2hvw0KytrIqLDmsb4gob5WMy4wLjChvw0KtL+08tOhu/rK/SChvjWhvw0KuLS6"
    "z7v6yv0gz8TG1aG+MqG/DQrLor+oxvfK/cG/ob4zob8NCr3ateO3/s7xxvfK/cG/ob4xob8NCtGhubq5psTcwdCx7SChvsuiv6i08tOhO8L+"
    "08608tOhO7fW1cuxqLHtO8Xktu653MDtO8nosbi84L/YO82z0rvH/bavO7/svd3JqMPoO6G/DQoNCrv6xvfC6zoNClFrWkZRa1pDUmtZd01E"
    "QTVNRFpGUVh4UVF6QXhmQT09";

}  // namespace request_mail_fixtures
