-- Brivento shop procedures, run with the shop's schema as the default database
-- after schema.sql (CREATE OR REPLACE keeps them repeatable).

DELIMITER //

-- Moves a product's stock: sign '-' takes the quantity out of mt_product.qtd
-- (an order line sold), '+' puts it back (a stored line cancelled). Any other
-- sign, or no quantity, changes nothing. A product without a stock value
-- counts from 0. The result is rounded to 6 decimals so that sums of
-- decimal quantities such as 0.1 + 0.2 stay 0.3 instead of drifting in the
-- last binary digit. Runs with the caller's rights: the shop account may
-- update mt_product anyway.
CREATE OR REPLACE PROCEDURE UPT_PROD_QTY(
  IN p_product_id INT,
  IN p_quantity DOUBLE,
  IN p_sign VARCHAR(10))
  MODIFIES SQL DATA
  SQL SECURITY INVOKER
BEGIN
  IF p_quantity IS NOT NULL THEN
    IF p_sign = '-' THEN
      UPDATE mt_product SET qtd = ROUND(COALESCE(qtd, 0) - p_quantity, 6) WHERE id = p_product_id;
    ELSEIF p_sign = '+' THEN
      UPDATE mt_product SET qtd = ROUND(COALESCE(qtd, 0) + p_quantity, 6) WHERE id = p_product_id;
    END IF;
  END IF;
END //

DELIMITER ;
