// An 8-bit datapath using the word-level cell kinds that Yosys's `proc; opt` makes of
// ordinary RTL, for comparing the word-level netlist with its synthesized gates.
module word_datapath (
    input clk,
    input rst,
    input en,
    input [3:0] op,
    input [7:0] a,
    input [7:0] b,
    input [2:0] sh,
    input in,
    output reg [7:0] y,
    output reg [11:0] acc,
    output reg [5:0] count,
    output reg [3:0] sr,
    output zero,
    output lt,
    output ge,
    output any,
    output all,
    output [3:0] q4,
    output [3:0] r4
);
  reg [7:0] r;
  always @* begin
    case (op)
      4'd0: r = a + b;
      4'd1: r = a - b;
      4'd2: r = a & b;
      4'd3: r = a | b;
      4'd4: r = a ^ b;
      4'd5: r = a << sh;
      4'd6: r = a >> sh;
      4'd7: r = $signed(a[3:0]) >> sh;  // extended to 8 bits, then a logical shift
      4'd8: r = a * b;
      4'd9: r = ~a;
      4'd10: r = {7'b0, $signed(a) < $signed(b)};
      4'd11: r = -a;
      4'd12: r = a[3:0] / b[3:0];  // by zero too
      4'd13: r = $signed(a[3:0]) % $signed(b[3:0]);
      4'd14: r = a == b ? 8'd1 : {7'b0, a[3:0] != 0 && b[3:0] != 0};
      default: r = a;
    endcase
  end
  always @(posedge clk or posedge rst)
    if (rst) y <= 8'h00;
    else if (en) y <= r;
  always @(posedge clk) acc <= acc + a[3:0] * b[3:0];
  always @(posedge clk or posedge rst)
    if (rst) count <= 6'h2a;
    else if (en && op != 4'd15) count <= count + 6'd1;
  always @(posedge clk) sr <= {sr[2:0], in};  // D holds Q's own bits
  assign zero = y == 8'd0;
  assign lt = a < b;
  assign ge = $signed(a) >= $signed(b);
  assign any = |a;
  assign all = &b;
  assign q4 = $signed(a[3:0]) / $signed(b[3:0]);
  assign r4 = a[3:0] % b[3:0];
endmodule
