-- The data server's own control schema (database `brivento`): one row per shop.
-- Run at every start; only additive, idempotent changes belong here.

CREATE TABLE IF NOT EXISTS shops (
  code INT NOT NULL PRIMARY KEY,              -- merchant code, also the shop's merchant_id
  name VARCHAR(200) NOT NULL,
  schema_name VARCHAR(64) NOT NULL,           -- shop_<code>
  db_user VARCHAR(80) NOT NULL,               -- brv_<code>: may touch only its own schema
  db_host VARCHAR(255) NOT NULL,              -- host part of that account
  key_hash CHAR(64) NOT NULL,                 -- SHA-256 of the access key (hex); never the key
  is_demo TINYINT NOT NULL DEFAULT 0,
  state VARCHAR(16) NOT NULL DEFAULT 'creating', -- 'creating' until its schema and account exist, then 'ready'
  created_at DATETIME NOT NULL DEFAULT CURRENT_TIMESTAMP,
  key_rotated_at DATETIME NULL,
  UNIQUE KEY uq_shops_key_hash (key_hash),
  UNIQUE KEY uq_shops_schema (schema_name)
) ENGINE=InnoDB DEFAULT CHARSET=utf8mb4 COLLATE=utf8mb4_unicode_ci;
