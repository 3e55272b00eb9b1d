// 16-bit ALU: arithmetic, logic, shifts, signed and unsigned compares, division and
// remainder, selected by a case statement, with a registered accumulator.
// Divisors are forced odd so that they are never zero; the signed divisor is also
// kept positive so that the most negative dividend never meets -1.
module alu (
    input             clk,
    input             rst,
    input      [15:0] a,
    input      [15:0] b,
    input      [3:0]  op,
    input             sgn,
    output reg [15:0] y,
    output            zero,
    output            parity,
    output            same,
    output     [3:0]  window,
    output     [5:0]  flags,
    output     [3:0]  nibble,
    output     [15:0] sra_logical,
    output     [7:0]  far_left,
    output     [7:0]  far_right,
    output reg [15:0] acc
);
  wire signed [15:0] sa = a;
  wire signed [15:0] sb = b;
  wire        [15:0] udivisor = {b[15:1], 1'b1};
  wire signed [15:0] sdivisor = {1'b0, b[14:1], 1'b1};

  always @* begin
    case (op)
      4'd0:    y = a + b;
      4'd1:    y = a - b;
      4'd2:    y = a & b;
      4'd3:    y = a | b;
      4'd4:    y = a ~^ b;
      4'd5:    y = a << b[3:0];
      4'd6:    y = a >> b[3:0];
      4'd7:    y = sa >>> b[3:0];
      4'd8:    y = sgn ? {15'd0, sa < sb} : {15'd0, a < b};
      4'd9:    y = a / udivisor;
      4'd10:   y = a % udivisor;
      4'd11:   y = sa / sdivisor;
      4'd12:   y = sa % sdivisor;
      4'd13:   y = a[7:0] * b[7:0];
      4'd14:   y = {sa > sb, a >= b, a <= b, a != b, !a, a && b, (a || b) && !sgn, &a[3:0], 8'h00};
      default: y = -a;
    endcase
  end

  assign zero = y == 16'd0;
  assign parity = ^y;
  assign same = a === b;
  assign window = a[b[3:0] +: 4];
  assign flags = {a[15], |b, sgn ? sa >= sb : a > b, y[15] ^ a[15], ^~a[7:0], b == 16'hffff};

  // A signed operand shifted with >>: sign-extended, but zeros shift in.
  assign sra_logical = sa >> b[3:0];
  // Shift amounts up to 255, far beyond the operand width.
  assign far_left = a[7:0] << b[15:8];
  assign far_right = a[15:8] >> {b[7:4], b[15:12]};

  // A nibble of a chosen by op, written as Yosys's own multiplexer cell.
  \$bmux #(.WIDTH(4), .S_WIDTH(2)) u_nibble (.A(a), .S(op[1:0]), .Y(nibble));

  always @(posedge clk)
    if (rst)
      acc <= 16'h0000;
    else if (op[3])
      acc <= acc + y;
endmodule
